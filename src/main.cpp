// The program's entry: starts the layers and runs the flow.
int main() { return 0; }
