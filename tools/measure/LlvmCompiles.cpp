// llvm_compiles: preloaded into a program that draws with Mesa's llvmpipe
// (LD_PRELOAD), it writes a line for each LLVM compile llvmpipe makes, to
// the file LLVM_COMPILES_LOG names: "SECONDS NAME", the CLOCK_MONOTONIC time
// the compile started and the first function it compiles ("fs_variant_...",
// "draw_llvm_vs_variant...", "setup_variant_..."). With Mesa's shader cache
// an empty folder, that is every program in every draw state it is drawn in.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

using Ref = void*;

FILE* Log() {
  static FILE* log = [] {
    const char* path = std::getenv("LLVM_COMPILES_LOG");
    FILE* f = path ? std::fopen(path, "a") : nullptr;
    if (f) std::setvbuf(f, nullptr, _IOLBF, 0);
    return f;
  }();
  return log;
}

template <class F>
F Find(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

const char* FirstDefinedFunction(Ref module) {
  static const auto first = Find<Ref (*)(Ref)>("LLVMGetFirstFunction");
  static const auto next = Find<Ref (*)(Ref)>("LLVMGetNextFunction");
  static const auto declaration = Find<int (*)(Ref)>("LLVMIsDeclaration");
  static const auto name = Find<const char* (*)(Ref, size_t*)>("LLVMGetValueName2");
  if (!first || !next || !declaration || !name) return "?";
  for (Ref f = first(module); f; f = next(f)) {
    size_t length = 0;
    if (!declaration(f)) return name(f, &length);
  }
  return "-";
}

void Note(Ref module) {
  FILE* log = Log();
  if (!log) return;
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  std::fprintf(log, "%.6f %s\n", double(t.tv_sec) + double(t.tv_nsec) * 1e-9, FirstDefinedFunction(module));
}

}  // namespace

// llvmpipe runs a module's optimisation passes once when it compiles it
// (LLVMRunPasses with LLVM 15's pass manager, LLVMRunPassManager before it).
// With the new pass manager it first runs "default<O0>" over the module
// (for its coroutines): not a compile of its own.
extern "C" Ref LLVMRunPasses(Ref module, const char* passes, Ref machine, Ref options) {
  static const auto real = reinterpret_cast<Ref (*)(Ref, const char*, Ref, Ref)>(dlsym(RTLD_NEXT, "LLVMRunPasses"));
  if (std::strncmp(passes, "default<", 8) != 0) Note(module);
  return real(module, passes, machine, options);
}

extern "C" int LLVMRunPassManager(Ref manager, Ref module) {
  static const auto real = reinterpret_cast<int (*)(Ref, Ref)>(dlsym(RTLD_NEXT, "LLVMRunPassManager"));
  Note(module);
  return real(manager, module);
}
