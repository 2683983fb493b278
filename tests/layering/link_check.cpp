// SPDX-License-Identifier: MIT
// Linked with one layer's library whole: the link fails when the layer calls
// into one it does not stand on.
int main() { return 0; }
