int dummy_numbering;
