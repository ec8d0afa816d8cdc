# Flags shared by every target of ours: warnings on, and no fused multiply-add,
# so the ramp arithmetic gives the same positions on every machine.
add_library(velocitor_build_flags INTERFACE)
target_compile_options(velocitor_build_flags INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -ffp-contract=off>
  $<$<CXX_COMPILER_ID:MSVC>:/W4 /fp:precise>)
