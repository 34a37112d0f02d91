// Defines one global integer, zero at start-up, and includes no header.
int x;
