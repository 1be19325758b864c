// Placed just before the checker's sources in a one-file checker, so that
// they are built as checker-explain is: each verdict with its reason
// (checker/reasons.h), which the adapters turn into their messages.
#define KORLANE_CHECKER_EXPLAIN
