#pragma once

// Questions put to the operating system (Linux).

// Number of processors online; 0 or below when it cannot be read.
int platformCpuCount();

// The hardware address of the primary network interface (the first
// interface, in name order, that is up, not a loopback and has a non-zero
// Ethernet address). False, `mac` untouched, when there is none.
bool platformPrimaryMacAddress(unsigned char mac[6]);
