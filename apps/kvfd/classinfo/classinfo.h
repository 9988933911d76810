#pragma once

// `kvfd classinfo [--host-version V]`: the class as the host read it.
int RunClassInfo(int argc, char** argv);
