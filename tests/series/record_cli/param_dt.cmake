# Series Dt, first generation and generations C and D: their worked cases, one per
# line, each expected value the case's own. A check's output starts with its boxes (each after
# its beep), then the fields: "^m_bTwoChannel" asserts that no box came, "^beep\nbox ...\n
# m_bTwoChannel" exactly one. An edit without a dialog starts with its result.

# Series Dt: the class by the two-channel flag, the two-channel warnings, grids and the scale.
qrx_record_cli_case(dt_cv_one_channel "^class CCvDt00\n" Dt edit --dialog cancel)
qrx_record_cli_case(dt_cv_two_channels "^class CCvDt02\n" Dt edit m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(dt_cc_two_channels "^class CCcDt\n" Dt edit m_iTechnique=5 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(dt_dpv_e2_width "^beep\nbox Warning: Minimum 0.1 sec pulse width for two channel measurement.\nm_bTwoChannel.*m_fPulseWidth = 0.100000001\n.*m_fPulsePeriod = 0.200000003\n"
                    Dt check m_iTechnique=6 m_bElectrodeOn2=1 m_fPulseWidth=0.05 m_fPulsePeriod=0.15)
qrx_record_cli_case(dt_dpv_e2_wide "^m_bTwoChannel.*m_fPulseWidth = 0.200000003\n.*m_fPulsePeriod = 0.5\n"
                    Dt check m_iTechnique=6 m_bElectrodeOn2=1 m_fPulseWidth=0.2 m_fPulsePeriod=0.5)
qrx_record_cli_case(dt_swv_e2_scan "^beep\nbox Warning: Maximum 20 Hz for two channel measurement.\nm_bTwoChannel.*m_fFrequency = 20\n"
                    Dt check m_iTechnique=8 m_bScan2=1 m_fFrequency=25)
qrx_record_cli_case(dt_swv_one_channel "^m_bTwoChannel.*m_fFrequency = 25\n" Dt check m_iTechnique=8 m_fFrequency=25)
qrx_record_cli_case(dt_be_interval "m_fSampleInterval = 0.200000003\n" Dt check m_iTechnique=12 m_fSampleInterval=0.25)
qrx_record_cli_case(dt_tpa_negative "m_fIncrE = -0.00300000003\n" Dt check m_iTechnique=19 m_fIncrE=-0.0034)
qrx_record_cli_case(dt_tpa_positive "m_fIncrE = 0.00300000003\n" Dt check m_iTechnique=19 m_fIncrE=0.0034)
qrx_record_cli_case(dt_sens_01 "m_iSensIndex = 0\n.*m_fSensitivity = 0.00100000005\n" Dt sens m_fSensitivity=0.1)
qrx_record_cli_case(dt_sens_1e11 "m_iSensIndex = 4\n.*m_fSensitivity = 9.99999996e-012\n" Dt sens m_fSensitivity=1e-11)
qrx_record_cli_case(dt_sens2_01 "m_iSensIndex2 = 0\n.*m_fSensitivity2 = 0.00100000005\n" Dt sens2 m_fSensitivity2=0.1)
qrx_record_cli_case(dt_it_scales "given m_nScales = 0\n" Dt edit m_iTechnique=11 m_iScalesDuringRun=1 --dialog cancel)

# Generation C.
qrx_record_cli_case(dtc_no_case_14 "^result 1\n.*m_fSensitivity = 9.99999975e-006\nm_fSensitivity2 = 9.99999996e-013\n"
                    DtC edit m_iTechnique=14 m_iSensIndex=2 m_iSensIndex2=9)
qrx_record_cli_case(dtc_no_case_23 "^result 1\n.*m_fSensitivity = 9.99999975e-006\nm_fSensitivity2 = 9.99999996e-013\n"
                    DtC edit m_iTechnique=23 m_iSensIndex=2 m_iSensIndex2=9)
qrx_record_cli_case(dtc_no_case_31 "^result 1\n.*m_fSensitivity = 9.99999975e-006\nm_fSensitivity2 = 9.99999996e-013\n.*m_fSweepScanRate\\[1\\] = 0.0949999988\n"
                    DtC edit m_iTechnique=31 m_iSensIndex=2 m_iSensIndex2=9 m_fStepTime[1]=0.1 m_fSweepScanRate[1]=0.099)
qrx_record_cli_case(dtc_cv_cancel_one_channel "result 0\n.*m_fSampleInterval = 0.00100000005\n"
                    DtC edit m_fScanRate=0.1 m_fSampleInterval=0.0005 --dialog cancel)
qrx_record_cli_case(dtc_cv_cancel_two_channels "result 0\n.*m_fSampleInterval = 0.000500000024\n"
                    DtC edit m_bTwoChannel=1 m_fScanRate=0.1 m_fSampleInterval=0.0005 --dialog cancel)
qrx_record_cli_case(dtc_lsv_ratio_before "given m_bAutoSens = 0\n.*result 0\n.*m_bAutoSens = 0\n"
                    DtC edit m_iTechnique=1 m_bTwoChannel=1 m_bAutoSens=1 m_fScanRate=0.01 m_fSampleInterval=0.0015 --dialog cancel)
qrx_record_cli_case(dtc_lsv_ratio_after "given m_bAutoSens = 0\n.*result 1\n.*m_bAutoSens = 1\n"
                    DtC edit m_iTechnique=1 m_bTwoChannel=1 m_bAutoSens=1 m_fScanRate=0.01 m_fSampleInterval=0.0015 --dialog ok m_bAutoSens=1)
qrx_record_cli_case(dtc_cv_final_drop "m_bEnableFinalE = 0\n.*m_fInitPolarity = 1\nm_fCycles = 1\nm_fSegments = 1\n"
                    DtC check m_fHighE=1 m_bEnableFinalE=1 m_fFinalE=0.995)
qrx_record_cli_case(dtc_it_interval "m_fSampleInterval = 0.5\n" DtC check m_iTechnique=11 m_fRunTime=5 m_fSampleInterval=1)
qrx_record_cli_case(dtc_sstep_width "m_fSweepScanRate\\[1\\] = 0.0949999988\n"
                    DtC check m_iTechnique=31 m_fStepTime[1]=0.1 m_fSweepScanRate[1]=0.099)
qrx_record_cli_case(dtc_step_budget "^beep\nbox Warning: Too many data points. Automatically increase the sample interval.\nm_bTwoChannel.*m_fSampleInterval = 0.00400000019\n"
                    DtC check m_iTechnique=29 m_fCycles=1 m_fSampleInterval=0.001
                    m_fStepTime[0]=100 m_fStepTime[1]=100 m_fStepTime[2]=100 m_fStepTime[3]=100 m_fStepTime[4]=100 m_fStepTime[5]=100
                    --env dataLength=262144 fastComPort=0)
qrx_record_cli_case(dtc_cc_charge_range "m_iSensIndex = 11\n.*m_fSensitivity = 1.00000001e-007\n"
                    DtC sens m_iTechnique=5 m_iSensIndex=11 m_fSensitivity=0.5)
qrx_record_cli_case(dtc_sens_05 "m_iSensIndex = 0\n.*m_fSensitivity = 0.00100000005\n" DtC sens m_iTechnique=6 m_fSensitivity=0.5)
qrx_record_cli_case(dtc_sens_1e14 "m_iSensIndex = 4\n.*m_fSensitivity = 9.99999982e-015\n" DtC sens m_iTechnique=6 m_fSensitivity=1e-14)
qrx_record_cli_case(dtc_index_13 "^result 1\n.*m_fSensitivity = 9.99999972e-010\nm_fSensitivity2 = 0.5\n"
                    DtC edit m_iTechnique=14 m_iSensIndex=13 m_iSensIndex2=13 m_fSensitivity2=0.5)
qrx_record_cli_case(dtc_two_channel_cv_100 "^beep\nbox Warning: Maximum 100 V/s for two channel measurements. Automatically changed to 100 V/s.\nm_bTwoChannel.*m_fScanRate = 100\n"
                    DtC check m_bScan2=1 m_fScanRate=150)
qrx_record_cli_case(dtc_it_list_zero "^class CITDtC\n.*given m_nSensList = 0\n" DtC edit m_iTechnique=11 --dialog cancel)

# Generation D.
qrx_record_cli_case(dtd_slow_scan_kept "^m_bTwoChannel.*m_fSampleInterval = 0.000500000024\n"
                    DtD check m_fScanRate=0.0005 m_fHighE=1 m_fSampleInterval=0.0005)
qrx_record_cli_case(dtd_edit_keeps "result 0\n.*m_fSampleInterval = 0.000500000024\n"
                    DtD edit m_fScanRate=0.0005 m_fHighE=1 m_fSampleInterval=0.0005 --dialog cancel)
qrx_record_cli_case(dtd_message_21 "^beep\nbox Warning: Minimum sample interval 0.001V when scan rate is greater than 0.001V/s.\nm_bTwoChannel.*m_fSampleInterval = 0.00100000005\n"
                    DtD check m_fScanRate=0.1 m_fHighE=1 m_fSampleInterval=0.0005)
qrx_record_cli_case(dtd_message_24 "^beep\nbox Warning: Minimum sample interval 0.001V, if automatic sensitivity or with auxiliary signal recording.\nm_bTwoChannel.*m_fSampleInterval = 0.00100000005\n"
                    DtD check m_bAuxRecording=1 m_fScanRate=0.1 m_fHighE=1 m_fSampleInterval=0.0002)
qrx_record_cli_case(dtd_swap_e2_on "^m_bTwoChannel.*m_fSampleInterval = 0.00100000005\n"
                    DtD check m_bTwoChannel=1 m_bSwapElectrodes=1 m_bElectrodeOn2=1 m_fScanRate=0.001 m_fHighE=1 m_fSampleInterval=0.0005)
qrx_record_cli_case(dtd_swap_e2_scan "^m_bTwoChannel.*m_fSampleInterval = 0.000500000024\n"
                    DtD check m_bTwoChannel=1 m_bSwapElectrodes=1 m_bScan2=1 m_fScanRate=0.001 m_fHighE=1 m_fSampleInterval=0.0005)
qrx_record_cli_case(dtd_message_23 "^beep\nbox Warning: When scan potential range exceeds 6.5535V, sample interval 0.00015V is not valid. It is adjusted to 0.0002V\nm_bTwoChannel.*m_fSampleInterval = 0.000199999995\n"
                    DtD check m_iTechnique=1 m_fInitE=-4 m_fFinalE=4 m_fScanRate=0.001 m_fSampleInterval=0.0001)
qrx_record_cli_case(dtd_acv_message_14 "^beep\nbox Warning: Maximum 1000 Hz for two channel measurements. Automatically changed to 1000 Hz.\nm_bTwoChannel.*m_fFrequency = 1000\n"
                    DtD check m_iTechnique=9 m_bScan2=1 m_fFrequency=5000)
qrx_record_cli_case(dtd_acv_one_channel "^m_bTwoChannel.*m_fFrequency = 5000\n" DtD check m_iTechnique=9 m_fFrequency=5000)
qrx_record_cli_case(dtd_acv_two_channels "^class CAcvDt2d\n.*given m_nSensLadder = 0\n"
                    DtD edit m_iTechnique=9 m_bTwoChannel=1 --dialog cancel)
qrx_record_cli_case(dtd_cv_swap_member "^class CCvDt02D\n.*given m_bSwapElectrodes = 1\n"
                    DtD edit m_bTwoChannel=1 m_bSwapElectrodes=1 --dialog cancel)
