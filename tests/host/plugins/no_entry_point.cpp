// A shared library that is not a plugin: it exports no AvisynthPluginInit3.
extern "C" __attribute__((visibility("default"))) int minihost_not_a_plugin() { return 1; }
