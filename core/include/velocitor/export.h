// Symbol visibility of the ramp library's public interface.
//
// The library is built hidden by default; only what carries VELOCITOR_CORE_API
// is exported. The static build keeps the attribute too, so a plugin that
// links it in can still export the public interface from its own library.
#ifndef VELOCITOR_EXPORT_H
#define VELOCITOR_EXPORT_H

#if defined(_WIN32)
#  if defined(VELOCITOR_CORE_BUILDING_SHARED)
#    define VELOCITOR_CORE_API __declspec(dllexport)
#  elif defined(VELOCITOR_CORE_USING_SHARED)
#    define VELOCITOR_CORE_API __declspec(dllimport)
#  else
#    define VELOCITOR_CORE_API
#  endif
#elif defined(__GNUC__)
#  define VELOCITOR_CORE_API __attribute__((visibility("default")))
#else
#  define VELOCITOR_CORE_API
#endif

// A member of an exported class that is no part of the interface: kept out
// of the shared library's exports where the platform can (ELF).
#if !defined(_WIN32) && defined(__GNUC__)
#  define VELOCITOR_CORE_LOCAL __attribute__((visibility("hidden")))
#else
#  define VELOCITOR_CORE_LOCAL
#endif

#endif  // VELOCITOR_EXPORT_H
