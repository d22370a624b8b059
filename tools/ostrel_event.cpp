// Placeholder until the named objects land.
int main() { return 2; }
