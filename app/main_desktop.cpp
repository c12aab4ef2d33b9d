#include "Launcher.h"
#include "canvas/CanvasPage.h"

int main(int argc, char **argv) {
    return doduvadiv::app::Launcher::main(argc, argv, &doduvadiv::app::CanvasPage::prepareProcess);
}
