/* Lists the cheapest employees while the running total is below the budget,
   forgetting the conflict pairs: on the worked example it lists Birch beside
   Ash, who conflict. Reads standard input, writes standard output. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  FILE *in = stdin;
  long budget;
  int size;
  if (fscanf(in, "%ld %d", &budget, &size) != 2) return 1;
  char names[100][64];
  long salaries[100];
  int listed[100], done[100] = {0}, count = 0;
  for (int i = 0; i < size; ++i)
    if (fscanf(in, "%63s %ld", names[i], &salaries[i]) != 2) return 1;
  long total = 0;
  for (int step = 0; step < size && total < budget; ++step) {
    int cheapest = -1;
    for (int i = 0; i < size; ++i)
      if (!done[i] && (cheapest < 0 || salaries[i] < salaries[cheapest])) cheapest = i;
    done[cheapest] = 1;
    listed[count++] = cheapest;
    total += salaries[cheapest];
  }
  FILE *out = stdout;
  fprintf(out, "%d\r\n", count);
  for (int i = 0; i < count; ++i) fprintf(out, "%s %ld\r\n", names[listed[i]], salaries[listed[i]]);
  fprintf(out, "%ld\r\n", total);
  return fclose(out) != 0;
}
