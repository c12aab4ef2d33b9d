# The privacy run installs the program and starts it against loopback collectors: alone.
set_tests_properties(telemetry_tst_privacy_integration PROPERTIES RUN_SERIAL TRUE TIMEOUT 600)
