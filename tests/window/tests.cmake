# Whole-window tests show real windows on the shared X server: one window test at a time.
set_tests_properties(window_massupload_xcb PROPERTIES RESOURCE_LOCK t388_x11_focus)
