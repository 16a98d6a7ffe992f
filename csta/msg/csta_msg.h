// One CSTA message, an ACSE APDU or a ROSE APDU, and the entry points through which the rest
// of the system encodes, decodes and prints messages.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "csta/runtime/asn_buf.h"
#include "csta/runtime/asn_prim.h"

namespace CSTA3V6 {

class ACSE_apdu;
class ROSEapdus;

// CSTAMsg ::= CHOICE { aCSE ACSE-apdu, rOSE ROSEapdus }; value is an ACSE_apdu or a ROSEapdus.
class CSTAMsg : public AsnType {
 public:
  enum : int { aCSECid = 0, rOSECid = 1 };

  // Size of the block that Encode works in: a longer encoding is refused.
  static constexpr std::size_t kEncodeBlockSize = 4096;
  // Size of the text that Decode collects from the decoders.
  static constexpr std::size_t kErrorTextSize = 512;
  // Size of the text that PrintText prints; longer text is cut off.
  static constexpr std::size_t kPrintTextSize = 32768;

  CSTAMsg() = default;
  CSTAMsg(const CSTAMsg& other);
  ~CSTAMsg() override;
  CSTAMsg& operator=(const CSTAMsg& other);

  AsnLen BEncContent(AsnBuf& b) const;
  AsnLen BEnc(AsnBuf& b) const;
  void BDecContent(AsnBuf& b, AsnTag tag, AsnLen elmtLen, AsnLen& bytesDecoded, DecodeEnv& env);
  void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
  obgstream& Print(obgstream& os) const override;

  // Encodes the message into out. Returns the octets written, or 0 when the encoding fails,
  // exceeds kEncodeBlockSize or exceeds outSize; out is then untouched.
  std::size_t Encode(void* out, std::size_t outSize) const;

  // Decodes one message from octets into msg, which must be freshly constructed; octets after
  // the message are ignored. On failure msg holds what was decoded before it, the decoder's
  // error text (possibly none) goes to errText and the octets read up to the failure to
  // consumed, each when given.
  static bool Decode(CSTAMsg& msg, const void* octets, std::size_t count, CallIdHook hook,
                     std::ostream* errText, std::size_t* consumed);
  static bool Decode(CSTAMsg& msg, const void* octets, std::size_t count);
  static bool Decode(CSTAMsg& msg, const void* octets, std::size_t count, CallIdHook hook);
  static bool Decode(CSTAMsg& msg, const void* octets, std::size_t count, std::ostream* errText,
                     std::size_t* consumed);

  // Writes the message as indented value notation to target, at most kPrintTextSize
  // characters. A longer text is cut to its first characters, and kPrintCutMark follows on a
  // line of its own, within those kPrintTextSize characters.
  void PrintText(std::ostream& target, bool markup, int indentStep) const;
  // The same text, whole, however long it is.
  void PrintFullText(std::ostream& target, bool markup, int indentStep) const;

  // Written after a text that PrintText had to cut.
  static constexpr char kPrintCutMark[] = "-- text cut: longer than the print buffer --\n";

  int choiceId = 0;          // the chosen alternative
  AsnType* value = nullptr;  // owned; its object, or null

  // As with the generated CHOICEs: set_x() makes x the chosen alternative with a new default
  // value and returns it; get_x() is the value when x is the chosen alternative, else null.
  ACSE_apdu& set_aCSE();
  ROSEapdus& set_rOSE();
  const ACSE_apdu* get_aCSE() const;
  const ROSEapdus* get_rOSE() const;
  ACSE_apdu* get_aCSE();
  ROSEapdus* get_rOSE();
};

// Copies the codec's version, build date and build time, each with its terminating zero, into
// buffers of at least 12, 12 and 9 characters.
void GetLibraryVersion(char* version, char* date, char* time);

}  // namespace CSTA3V6
