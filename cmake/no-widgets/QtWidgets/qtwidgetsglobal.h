// Stands before Qt's own header in the libraries below the window layer: a
// logic class that includes a QtWidgets header fails to compile here.
#error "QtWidgets is for the window libraries only: logic presents nothing (see docs/DEVELOPING.md, Layout and build)"
