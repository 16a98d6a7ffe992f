// Declares every type that csta/msg/operation_bindings.inc binds to an operation value. A type
// bound there needs its header here.
#pragma once

#include "csta/asn1/csta_event_report_definitions.h"  // cSTAEventReport
#include "csta/runtime/asn_prim.h"  // AsnInt, the argument of privateDataVersionSelection
