#include "ui/ui_session.h"

int main() { return runUi(); }
