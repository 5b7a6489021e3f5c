int dummy_functions;
