# Series Wk generation C: worked cases, one per line, each expected
# value the decimal worked out by hand.
qrx_record_cli_case(wkc_cv_one_segment "m_bEnableFinalE = 0\n.*m_fFinalE = 0.300000012\n"
                    WkC check m_fSegments=1 m_fCycles=1 m_bEnableFinalE=1 m_fHighE=0.5 m_fLowE=-0.5 m_fFinalE=0.3)
qrx_record_cli_case(wkc_cv_high_stays "m_fHighE = 0.300000012\nm_fLowE = -0.200000003\n.*m_fInitPolarity = 0\n"
                    WkC check m_fInitE=0.5 m_fHighE=0.3 m_fLowE=-0.2 m_fInitPolarity=1)
qrx_record_cli_case(wkc_cv_collapsed "m_fHighE = 0.200000003\nm_fLowE = 0\n.*m_fInitPolarity = 1\n"
                    WkC check m_fInitE=0 m_fHighE=0.2 m_fLowE=0.2)
qrx_record_cli_case(wkc_cv_final_near_low "m_bEnableFinalE = 0\n.*m_fCycles = 1\nm_fSegments = 1\n"
                    WkC check m_bEnableFinalE=1 m_fSegments=2 m_fCycles=2 m_fInitE=0 m_fHighE=0.5 m_fLowE=-0.2 m_fInitPolarity=0 m_fFinalE=-0.195)
qrx_record_cli_case(wkc_impt_100hz "m_fSampleInterval = 2\n" WkC check m_iTechnique=17 m_fFrequency=100 m_fSampleInterval=2)
# Six 10 s steps at 0.1 ms: the plain warning box, no beep, and 0.4 ms.
qrx_record_cli_case(wkc_step_budget "^box Warning: Too many data points. Automatically increase the sample interval.\n.*m_fSampleInterval = 0.000399999"
                    WkC check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.0001
                    m_fStepTime[0]=10 m_fStepTime[1]=10 m_fStepTime[2]=10 m_fStepTime[3]=10 m_fStepTime[4]=10 m_fStepTime[5]=10
                    --env dataLength=262144)
# No sample interval: no doubling, no warning, nothing changed.
qrx_record_cli_case(wkc_step_no_interval "^m_bOpenCircuitCleaning = 0\n.*m_fSampleInterval = 0\n"
                    WkC check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0
                    m_fStepTime[0]=10 m_fStepTime[1]=10 m_fStepTime[2]=10 m_fStepTime[3]=10 m_fStepTime[4]=10 m_fStepTime[5]=10
                    --env dataLength=262144)
qrx_record_cli_case(wkc_sens_003 "m_iSensIndex = 0\n.*m_fSensitivity = 0.100000001\n" WkC sens m_fSensitivity=0.03)
qrx_record_cli_case(wkc_sens_5e6 "m_iSensIndex = 4\n.*m_fSensitivity = 9.99999975e-006\n" WkC sens m_fSensitivity=5e-6)
qrx_record_cli_case(wkc_sens_fresh "m_iSensIndex = 5\n.*m_fSensitivity = 9.99999997e-007\n" WkC sens)
# Electrochemical noise: gain and mode come back from the dialog.
qrx_record_cli_case(wkc_ecn_edit "class CEcnWkC\n.*result 1\n.*m_iMeasurementMode = 2\n.*m_iPotentialGain = 3\n"
                    WkC edit m_iTechnique=37 --dialog ok m_iMeasurementMode=2 m_iPotentialGain=3)
