zudazad_add_benchmark(bench_asn1_link SOURCES asn1_link.cpp LIBS asn1_link pbxsim)
