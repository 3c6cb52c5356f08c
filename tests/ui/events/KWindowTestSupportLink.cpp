// The window-system tests' shared fixture and test controls, built into this program as well.
#include "ui/window/KWindowTestSupport.cpp"
