// Declares every type that csta/msg/operation_bindings.inc binds to an operation value. A type
// bound there needs its header here.
#pragma once

#include "csta/asn1/csta_change_sys_stat_filter.h"
#include "csta/asn1/csta_escape_register_abort.h"
#include "csta/asn1/csta_event_report_definitions.h"  // cSTAEventReport
#include "csta/asn1/csta_get_logical_device_information.h"
#include "csta/asn1/csta_get_physical_device_information.h"
#include "csta/asn1/csta_get_switching_function_caps.h"
#include "csta/asn1/csta_get_switching_function_devices.h"
#include "csta/asn1/csta_io_register_abort.h"
#include "csta/asn1/csta_re_route_request.h"
#include "csta/asn1/csta_request_sys_stat.h"
#include "csta/asn1/csta_route_end_request.h"
#include "csta/asn1/csta_route_register_abort.h"
#include "csta/asn1/csta_route_reject.h"
#include "csta/asn1/csta_route_request.h"
#include "csta/asn1/csta_route_select_request.h"
#include "csta/asn1/csta_route_used_request.h"
#include "csta/asn1/csta_snapshot_call_data.h"
#include "csta/asn1/csta_snapshot_device_data.h"
#include "csta/asn1/csta_sw_function_caps_changed.h"
#include "csta/asn1/csta_sw_function_devices_changed.h"
#include "csta/asn1/csta_switching_function_devices.h"
#include "csta/asn1/csta_system_register.h"
#include "csta/asn1/csta_system_register_abort.h"
#include "csta/asn1/csta_system_register_cancel.h"
#include "csta/runtime/asn_prim.h"  // AsnInt, the argument of privateDataVersionSelection
