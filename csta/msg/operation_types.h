// Declares every type that csta/msg/operation_bindings.inc binds to an operation value. A type
// bound there needs its header here.
#pragma once

#include "csta/asn1/csta_call_associated_services.h"
#include "csta/asn1/csta_call_control_services.h"
#include "csta/asn1/csta_call_control_services_more.h"
#include "csta/asn1/csta_media_routeing_snapshot_services.h"
#include "csta/asn1/csta_event_report_definitions.h"  // cSTAEventReport
#include "csta/runtime/asn_prim.h"  // AsnInt, the argument of privateDataVersionSelection
