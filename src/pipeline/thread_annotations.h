// Marks for clang's thread-safety analysis (-Wthread-safety): which mutex guards which
// member, and which functions take or need it. Other compilers see nothing.
#pragma once

#if defined(__clang__)
#define VESKAN_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VESKAN_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) VESKAN_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY VESKAN_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) VESKAN_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) VESKAN_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) VESKAN_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VESKAN_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) VESKAN_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
