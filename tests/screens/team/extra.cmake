# The analytics sheet's chart comes from the charts module the program loads;
# its test looks into the chart's series.
add_dependencies(tests_screens doduvadiv-charts)
find_package(Qt6 6.4 REQUIRED COMPONENTS Charts)
target_link_libraries(tests_screens PRIVATE Qt6::Charts)
