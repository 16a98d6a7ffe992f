// Decodes arbitrary private octets as DozudezPrivateData, as a primitive and as a constructed
// OCTET STRING, and checks what they decode to: the same elements (or ACL message) either
// way; every encoder reports exactly what it wrote; decoding the encoding gives the same
// elements (an ACL message: the same envelope), which encode to the same octets; copies encode
// and print alike.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "csta/asn1/fuzz/value_checks.h"
#include "csta/private/dozudez_private_data.h"

namespace {

using namespace CSTA3V6;
using fuzzcheck::Expect;

// What the octets decoded to, as printed: the kind and the message or the element list.
std::string Content(const DozudezPrivateData& d) {
  std::string text = std::to_string(d.choiceId) + ":";
  for (bool markup : {false, true}) {
    if (d.aclMessage) text += fuzzcheck::PrintOf(*d.aclMessage, markup);
    if (d.dozudezPrivateDataElementList) {
      text += fuzzcheck::PrintOf(*d.dozudezPrivateDataElementList, markup);
    }
  }
  return text;
}

// Decodes content octets (those of a primitive string, or the segments of a constructed one
// of indefinite length) and checks that exactly they were counted.
void Decode(const std::vector<unsigned char>& content, AsnTag tag, DozudezPrivateData& d) {
  const std::unique_ptr<unsigned char[]> octets(new unsigned char[content.size() + 1]);
  std::copy(content.begin(), content.end(), octets.get());
  AsnBuf b;
  b.InitForRead(octets.get(), content.size());
  DecodeEnv env;
  AsnLen counted = 0;
  const AsnLen len = tag == 0x24000000 ? AsnIndefiniteLength : content.size();
  try {
    d.BDecContent(b, tag, len, counted, env);
  } catch (const DecodeError&) {
    fuzzcheck::Finding("well-formed string content decodes");
  }
  Expect(!b.ReadError(), "decoding reads nothing past the content");
  Expect(counted == content.size() && b.ReadPos() == octets.get() + content.size(),
         "decoding counts exactly the content read");
}

PrivBytes Encode(const DozudezPrivateData& d) {
  PrivBytes assembled;
  Expect(d.EncodePrivate(assembled) == assembled.size(), "an encoder reports what it wrote");
  std::vector<unsigned char> block(assembled.size() + 16);
  AsnBuf b;
  b.Init(block.data(), block.size());
  b.ResetForWrite();
  const AsnLen n = d.BEncContent(b);
  Expect(!b.WriteError(), "the content encodes");
  Expect(n == b.DataLength() && PrivBytes(b.DataStart(), b.DataStart() + n) == assembled,
         "the content is the assembled octets");
  return assembled;
}

void PutLength(std::vector<unsigned char>& out, std::size_t len) {
  if (len < 0x80) {
    out.push_back(static_cast<unsigned char>(len));
    return;
  }
  out.push_back(0x82);
  out.push_back(static_cast<unsigned char>(len >> 8));
  out.push_back(static_cast<unsigned char>(len));
}

// The same octets as the segments of a constructed string, cut at `cut`.
std::vector<unsigned char> Constructed(const std::uint8_t* data, std::size_t size,
                                       std::size_t cut) {
  std::vector<unsigned char> out;
  for (const auto& [from, n] : {std::pair{std::size_t{0}, cut}, std::pair{cut, size - cut}}) {
    out.push_back(0x04);
    PutLength(out, n);
    out.insert(out.end(), data + from, data + from + n);
  }
  out.push_back(0x00);
  out.push_back(0x00);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 0xFFFF) return 0;
  fuzzcheck::Subject() = "DozudezPrivateData";
  DozudezPrivateData d;
  Decode(std::vector<unsigned char>(data, data + size), 0x04000000, d);
  fuzzcheck::PrintOf(d, false);
  fuzzcheck::PrintOf(d, true);
  const std::string content = Content(d);

  DozudezPrivateData segmented;
  Decode(Constructed(data, size, size / 2), 0x24000000, segmented);
  Expect(Content(segmented) == content, "a constructed string decodes as a primitive one");

  const PrivBytes out = Encode(d);
  DozudezPrivateData again;
  Decode(out, 0x04000000, again);
  if (d.choiceId == DozudezPrivateData::PrivateDataListCid) {
    Expect(Content(again) == content, "decoding the encoding gives the same elements");
  } else {
    // The payload encoders of the ACL applications leave out what they have no layout for and
    // cut texts to what their count bytes can describe, so only the envelope is compared.
    Expect(again.aclMessage && again.aclMessage->application == d.aclMessage->application &&
               again.aclMessage->action == d.aclMessage->action,
           "decoding the encoding gives the same ACL message");
  }
  Expect(Encode(again) == out, "the decoded encoding encodes alike");

  auto source = std::make_unique<DozudezPrivateData>(d);
  const std::string printed = fuzzcheck::PrintOf(*source, false);
  const DozudezPrivateData copy(*source);
  DozudezPrivateData assigned;
  assigned = *source;
  source.reset();
  Expect(Encode(copy) == out && Encode(assigned) == out, "copies encode as their source");
  Expect(
      fuzzcheck::PrintOf(copy, false) == printed && fuzzcheck::PrintOf(assigned, false) == printed,
      "copies print as their source");
  return 0;
}
