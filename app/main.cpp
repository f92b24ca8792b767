// The viewer's entry point. Until the main window exists, it reports what is built.
#include <cstdio>

int main() {
  std::puts("qxview: the map libraries are built; the viewer window is not part of this build yet.");
  return 0;
}
