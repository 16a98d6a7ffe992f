#pragma once
// The Windows types and calls the link server is written against.
#include "Asn1/asn1_errors.h"
#include "platform/clock.h"
#include "platform/hresult.h"
#include "platform/messages.h"
#include "platform/threads.h"
#include "platform/win_types.h"
