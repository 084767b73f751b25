# actions: the decisions of the two actions the user can take on processes, a reviewed stop and the quit
# offered by a load alert: who is signalled in which order, what the journal notes, and every text.
pv_core_area(actions DEPS common process knowledge platform)
