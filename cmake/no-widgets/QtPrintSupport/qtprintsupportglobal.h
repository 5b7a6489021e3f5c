// Stands before Qt's own header in the libraries below the window layer: a
// logic class that includes a QtPrintSupport header fails to compile here.
#error "QtPrintSupport is for the window libraries only: logic presents nothing (see docs/DEVELOPING.md, Layout and build)"
