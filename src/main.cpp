// nu_plugin_velk: the velk-nu command for Nushell.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs("nu_plugin_velk: runs velk scripts as the velk-nu command of Nushell.\n"
                 "Register it with Nushell (register nu_plugin_velk), then call\n"
                 "  velk-nu <script path> [<args>]   or   velk-nu -e '<script text>' [<args>]\n",
                 stdout);
      return 0;
    }
  }
  return 0;
}
