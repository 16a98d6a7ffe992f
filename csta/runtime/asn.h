// The BER runtime of the CSTA codec: buffer, tags and lengths, universal types, SEQUENCE OF
// and the value printer.
//
// How a type built on it looks:
//   class T : public AsnType {
//    public:
//     AsnLen BEncContent(AsnBuf& b) const;   // content, written backwards; returns its length
//     AsnLen BEnc(AsnBuf& b) const;          // content, b.EncodeLength(), b.PutByteReverse(tag)
//     void BDecContent(AsnBuf& b, AsnTag tag, AsnLen len, AsnLen& bytesDecoded, DecodeEnv& env);
//     void BDec(AsnBuf& b, AsnLen& bytesDecoded, DecodeEnv& env);
//     obgstream& Print(obgstream& os) const override;
//   };
// A failing decode writes its text to *b.errStream (when set), then calls DecodeFail(env, code),
// which throws DecodeError; only the decode entry point catches it. Content of indefinite length
// ends at a tag of 0, after which b.FinishEndOfContents() reads the marker's second octet.
// Values, list nodes and string octets get their memory from the per-thread pool of
// asn_alloc.h (plain new and delete under the sanitizers).
// Printing uses os << "text", os << value, the manipulators IndentIn, IndentOut, WriteIndent,
// EndLine and the mark-up texts (os << RemOpenTag, or os.RemOpenTag()).
#pragma once

#include "csta/runtime/asn_alloc.h"
#include "csta/runtime/asn_buf.h"
#include "csta/runtime/asn_list.h"
#include "csta/runtime/asn_prim.h"
#include "csta/runtime/obgstream.h"
