#pragma once
// Event log of the link server, source "Asn1".
// A received message without data (event 1001, category 1, error).
void Asn1ReportReceiveWithoutData();
