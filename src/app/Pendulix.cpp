// Pendulix, a beat keeper: the entry point.
#include "Main.h"

int main() {
  Application->Initialize();
  Application->CreateForm(FMain);
  Application->Run();
}
