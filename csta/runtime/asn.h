// The BER runtime of the CSTA codec: buffer, tags and lengths, universal types, SEQUENCE OF
// and the value printer.
#pragma once

#include "csta/runtime/asn_buf.h"
#include "csta/runtime/asn_list.h"
#include "csta/runtime/asn_prim.h"
#include "csta/runtime/obgstream.h"
