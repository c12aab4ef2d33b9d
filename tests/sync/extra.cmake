# One sync pass in a process of its own, for the tests that kill it midway;
# built beside the test program, never installed.
add_executable(syncpass ${CMAKE_CURRENT_LIST_DIR}/syncpass.cpp)
target_link_libraries(syncpass PRIVATE doduvadiv_core)
set_target_properties(syncpass PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fakes)
add_dependencies(tests_sync syncpass fake_churn)
# Two real Syncthing instances on loopback ports, their timing their own.
set_tests_properties(sync_tst_syncthing_integration PROPERTIES RUN_SERIAL TRUE TIMEOUT 900)
