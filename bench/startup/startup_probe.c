/* Preloaded into tarn by startup.sh: reports the time from TARN_PROBE_T0 (ns, CLOCK_REALTIME,
   taken just before the program starts) to the first presented frame, and exits after
   TARN_PROBE_SECONDS of running when that is set, so the run's peak memory can be read. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static long long NowNs(void) {
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = 0;
  static long long first = 0;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  long long now = NowNs();
  const char* t0 = getenv("TARN_PROBE_T0");
  if (!first) {
    first = now;
    if (t0)
      fprintf(stderr, "probe: first frame presented after %.1f ms\n", (now - atoll(t0)) / 1e6);
  }
  const char* secs = getenv("TARN_PROBE_SECONDS");
  if (secs && now - first > (long long)(atof(secs) * 1e9)) exit(0);
}
