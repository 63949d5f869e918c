// The program that compiles the headers every test program shares once, for all of them;
// it is never run.
int main() { return 0; }
