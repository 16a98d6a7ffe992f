#pragma once
// The Windows types and calls the link server is written against.
#include "platform/messages.h"
#include "platform/win_base.h"
#include "Asn1/asn1_errors.h"
