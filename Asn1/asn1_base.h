#pragma once
// The Windows types and calls the link server is written against.
#include "Asn1/interim_platform.h"
#include "Asn1/asn1_errors.h"
