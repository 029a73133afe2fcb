// The program's entry: the start-up steps that exist so far, then a clean exit.
int main() { return 0; }
