# The battery-tester record (Bt): one case a line, each expected value the worked case's own,
# typed a second time. The stand-in dialog answers with the boxes it is given; --env busy=n marks CHn busy.

# CV for CH3 with CH6 ticked: slots 2 and 5; a busy CH6 only slot 2; Cancel stores nothing.
qrx_record_cli_case(bt_cv_two_channels "given m_nCurChannel = 2\n.*result 1\n.*m_fChScanRate\\[2\\] = 0.100000001\n.*m_fChScanRate\\[5\\] = 0.100000001\n.*m_sChTechnique\\[2\\] = \"CV\"\nm_sChTechniqueName\\[2\\] = \"Cyclic Voltammetry\"\n.*m_sChTechnique\\[5\\] = \"CV\"\nm_sChTechniqueName\\[5\\] = \"Cyclic Voltammetry\"\n"
                    Bt edit m_iActiveChannel=2 --dialog ok m_bApplyCh[2]=1 m_bApplyCh[5]=1)
qrx_record_cli_case(bt_busy_channel "m_sChTechnique\\[2\\] = \"CV\"\n.*m_sChTechnique\\[5\\] = \"\"\n"
                    Bt edit m_iActiveChannel=2 --dialog ok m_bApplyCh[2]=1 m_bApplyCh[5]=1 --env busy=6)
qrx_record_cli_case(bt_cancel_stores_nothing "result 0\n.*m_sChTechnique\\[2\\] = \"\"\n"
                    Bt edit m_iActiveChannel=2 --dialog cancel m_bApplyCh[2]=1)
qrx_record_cli_case(bt_store "m_sChTechnique\\[0\\] = \"STEP\"\n.*m_sChTechnique\\[3\\] = \"\"\n.*m_sChTechnique\\[6\\] = \"STEP\"\n"
                    Bt store m_iTechnique=29 m_bApplyToChannel[0]=1 m_bApplyToChannel[3]=1 m_bApplyToChannel[6]=1 --env busy=4)
qrx_record_cli_case(bt_busy_out_of_range "no setting busy" Bt store --env busy=9)
# The step rule: one warning, the code of the last step adjusted.
qrx_record_cli_case(bt_steps_five_points "^beep\nbox Warning: At least 5 points are needed for a step. Step widths are automatically adjusted.\nm_bEnableFinalE.*m_fStepTime\\[0\\] = 0\nm_fStepTime\\[1\\] = 5\nm_fStepTime\\[2\\] = 20\n"
                    Bt check m_iTechnique=29 m_fSampleInterval=1 m_fStepTime[0]=0.5 m_fStepTime[1]=3 m_fStepTime[2]=20)
qrx_record_cli_case(bt_steps_one_second "^beep\nbox Warning: Minimum valid step should be 1 second. It resets to zero if less than 1 second.\nm_bEnableFinalE.*m_fStepTime\\[0\\] = 5\nm_fStepTime\\[1\\] = 20\nm_fStepTime\\[2\\] = 0\n"
                    Bt check m_iTechnique=29 m_fSampleInterval=1 m_fStepTime[0]=3 m_fStepTime[1]=20 m_fStepTime[2]=0.5)
# Chronopotentiometry with time priority: warning 1, both hold times 0.
qrx_record_cli_case(bt_cp_time_priority "^beep\nbox Warning: No potential hold if polarity change is time priority.\n.*m_fHighEHoldTime = 0\nm_fLowEHoldTime = 0\n"
                    Bt check m_iTechnique=15 m_iCurrentSwitchingPriority=1 m_fHighEHoldTime=10)
# Time-based intervals on the 0.2 s grid, run times in whole seconds.
qrx_record_cli_case(bt_ocpt_interval "m_fSampleInterval = 0.400000006\n" Bt check m_iTechnique=26 m_fSampleInterval=0.5)
qrx_record_cli_case(bt_ocpt_run_time_up "m_fRunTime = 100\n" Bt check m_iTechnique=26 m_fSampleInterval=1 m_fRunTime=99.95)
qrx_record_cli_case(bt_ocpt_run_time_down "m_fRunTime = 99\n" Bt check m_iTechnique=26 m_fSampleInterval=1 m_fRunTime=99.8)
qrx_record_cli_case(bt_istep_interval_never_zero "m_fSampleInterval = 0.200000003\n" Bt check m_iTechnique=32 m_fSampleInterval=0.05)
# Sweeps: 0.2 s per point at 0.001 V/s is 0.2 mV, kept on the ladder instead of 0.
qrx_record_cli_case(bt_cv_slow_scan "m_fSampleInterval = 0.000199999995\n"
                    Bt check m_iTechnique=0 m_fScanRate=0.001 m_fSampleInterval=0.0001)
qrx_record_cli_case(bt_cv_five_points_a_second "m_fSampleInterval = 0.00100000005\n"
                    Bt check m_iTechnique=0 m_fScanRate=0.005 m_fSampleInterval=0.0005)
# The ladders go up to the next list value.
qrx_record_cli_case(bt_sens_1e6 "m_iSensIndex = 5\n.*m_fSensitivity = 9.99999997e-007\n" Bt sens m_fSensitivity=1e-6)
qrx_record_cli_case(bt_sens_2e6 "m_iSensIndex = 4\n.*m_fSensitivity = 9.99999975e-006\n" Bt sens m_fSensitivity=2e-6)
