// The program: a thin main over the application library. The build's own program takes the
// build's edition; the product programs made for the build's tests fix theirs first thing.
#include "app/app_main.h"
#include "foundation/edition.h"

int main(int argc, char **argv) {
#ifdef ZEP_PROGRAM_PRODUCT
  EDITION::FixProgramEdition(EDITION::BuiltBrand, EDITION::PRODUCT::ZEP_PROGRAM_PRODUCT);
#endif
  return AppMain(argc, argv);
}
