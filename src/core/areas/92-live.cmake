pv_core_area(live DEPS common records process sampling knowledge platform agents diagnosis stores evidence
                     actions)
