#include "passos.h"

void instalarPassos()
{
}
