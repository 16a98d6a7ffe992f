// Declares every type that csta/msg/operation_bindings.inc binds to an operation value. A type
// bound there needs its header here.
#pragma once

#include "csta/asn1/csta_button_press.h"
#include "csta/asn1/csta_event_report_definitions.h"  // cSTAEventReport
#include "csta/asn1/csta_get_auditory_apparatus_information.h"
#include "csta/asn1/csta_get_button_information.h"
#include "csta/asn1/csta_get_display.h"
#include "csta/asn1/csta_get_hookswitch_status.h"
#include "csta/asn1/csta_get_lamp_information.h"
#include "csta/asn1/csta_get_lamp_mode.h"
#include "csta/runtime/asn_prim.h"  // AsnInt, the argument of privateDataVersionSelection
