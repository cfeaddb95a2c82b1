// Placeholder until the program's start-up lands.
int TalveroMain(int, char*[]) { return 0; }
