// Placeholder until the simulated receiver lands.
int main() { return 1; }
