#include "Asn1/asn1_eventlog.h"

void Asn1ReportReceiveWithoutData() {}
