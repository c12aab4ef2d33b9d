# The calendar module test loads the module the program would load.
add_dependencies(tests_calendar doduvadiv-calendar)
